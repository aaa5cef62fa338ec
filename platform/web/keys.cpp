#include "platform/web/keys.h"

#include <array>
#include <optional>
#include <utility>

#include "platform/pc/code_page_437.h"
#include "platform/pc/key_codes.h"

namespace web {

namespace {

// The keys that DOS knows by code, by their KeyboardEvent.key names; the
// keypad's without Num Lock have the same names.
// clang-format off
constexpr auto pc_keys = std::to_array<std::pair<std::string_view, pc::PcKey>>({
    {"Enter", pc::PcKey::enter},     {"Escape", pc::PcKey::escape},     {"Backspace", pc::PcKey::backspace},
    {"Tab", pc::PcKey::tab},         {"ArrowUp", pc::PcKey::up},        {"ArrowDown", pc::PcKey::down},
    {"ArrowLeft", pc::PcKey::left},  {"ArrowRight", pc::PcKey::right},  {"Home", pc::PcKey::home},
    {"End", pc::PcKey::end},         {"PageUp", pc::PcKey::page_up},    {"PageDown", pc::PcKey::page_down},
    {"Insert", pc::PcKey::insert},   {"Delete", pc::PcKey::del},        {"F1", pc::PcKey::f1},
    {"F2", pc::PcKey::f2},           {"F3", pc::PcKey::f3},             {"F4", pc::PcKey::f4},
    {"F5", pc::PcKey::f5},           {"F6", pc::PcKey::f6},             {"F7", pc::PcKey::f7},
    {"F8", pc::PcKey::f8},           {"F9", pc::PcKey::f9},             {"F10", pc::PcKey::f10},
    {"F11", pc::PcKey::f11},         {"F12", pc::PcKey::f12},
});
// clang-format on

std::optional<pc::PcKey> pc_key(std::string_view key)
{
    for (const auto &[name, pc_key] : pc_keys)
        if (name == key)
            return pc_key;
    return std::nullopt;
}

// The US keyboard's character on a letter or digit key, by its place:
// "KeyQ" is 'q' whatever the layout prints on it.
std::optional<char> us_character(std::string_view code)
{
    if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z')
        return static_cast<char>(code[3] - 'A' + 'a');
    if (code.size() == 6 && code.substr(0, 5) == "Digit" && code[5] >= '0' && code[5] <= '9')
        return code[5];
    return std::nullopt;
}

// A key that types is named by the one character it types; every other
// name ("Shift", "Dead", "Unidentified") is a word.
bool is_one_character(std::string_view key)
{
    if (key.empty())
        return false;
    const auto lead = static_cast<unsigned char>(key[0]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    return key.size() == length;
}

} // namespace

void Keys::deliver_to(pc::KeyBuffer &buffer)
{
    buffer_ = &buffer;
    while (const std::optional<pc::Keystroke> keystroke = early_.pop())
        buffer.push(*keystroke);
}

Press Keys::press(const KeyEvent &event)
{
    // The system key's chords are the desktop's and the browser's.
    if (event.meta)
        return Press::ignored;
    const pc::Shifts shifts{event.shift, event.control, event.alt};
    const std::optional<pc::PcKey> named = pc_key(event.key);
    if (named == pc::PcKey::enter && event.alt)
        return Press::full_screen;
    if (named) {
        target().push(pc::pc_keystroke(*named, shifts));
        return Press::keystrokes;
    }

    // Ctrl+Alt is how some systems report AltGr: what it types is text.
    if (event.alt && !event.control) {
        // Alt+letter is the key, wherever the layout puts its letter.
        const std::optional<char> us = us_character(event.code);
        const std::optional<pc::Keystroke> keystroke = us ? pc::alt_keystroke(*us) : std::nullopt;
        if (!keystroke)
            return Press::ignored;
        target().push(*keystroke);
        return Press::keystrokes;
    }
    if (!is_one_character(event.key))
        return Press::ignored;
    if (event.control && !event.alt && event.key.size() == 1) {
        // Ctrl+letter by the layout's letter: 1 to 26.
        const char letter = event.key[0];
        if ((letter >= 'a' && letter <= 'z') || (letter >= 'A' && letter <= 'Z')) {
            target().push(pc::character_key(static_cast<uint8_t>((letter | 0x20) - 'a' + 1)));
            return Press::keystrokes;
        }
    }
    for (const uint8_t character : pc::cp437_from_utf8(event.key))
        target().push(pc::character_key(character));
    return Press::keystrokes;
}

Press Keys::tap()
{
    if (!waiting_ || !target().empty())
        return Press::ignored;
    target().push(pc::pc_keystroke(pc::PcKey::enter));
    return Press::keystrokes;
}

} // namespace web
