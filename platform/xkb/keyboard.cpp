/*
 * Turns key presses into DOS keystrokes, pushed on a pc::KeyBuffer, with xkbcommon holding the
 * keymap and the modifier state. A press is looked up in that state and tried as Alt+Enter, then
 * as part of a Compose sequence, a named key, an Alt chord, a Ctrl+letter and last as plain text
 * in code page 437. The caller learns from the returned Press whether keystrokes were pushed,
 * nothing came of the key, or full screen is to be switched. The state must be kept current
 * between presses, either by press and release themselves (Modifiers::from_keys) or through
 * update_modifiers.
 */
#include "platform/xkb/keyboard.h"

#include <array>
#include <string>
#include <utility>
#include <xkbcommon/xkbcommon-keysyms.h>

#include "platform/pc/code_page_437.h"
#include "platform/pc/key_codes.h"

namespace xkb {

namespace {

// The keys that DOS knows by code, by their keysyms; the keypad's without
// Num Lock among them, which is what xkbcommon gives for them then.
// clang-format off
constexpr auto pc_keys = std::to_array<std::pair<xkb_keysym_t, pc::PcKey>>({
    {XKB_KEY_Return, pc::PcKey::enter},      {XKB_KEY_KP_Enter, pc::PcKey::enter},
    {XKB_KEY_Escape, pc::PcKey::escape},     {XKB_KEY_BackSpace, pc::PcKey::backspace},
    {XKB_KEY_Tab, pc::PcKey::tab},           {XKB_KEY_ISO_Left_Tab, pc::PcKey::tab},
    {XKB_KEY_Up, pc::PcKey::up},             {XKB_KEY_KP_Up, pc::PcKey::up},
    {XKB_KEY_Down, pc::PcKey::down},         {XKB_KEY_KP_Down, pc::PcKey::down},
    {XKB_KEY_Left, pc::PcKey::left},         {XKB_KEY_KP_Left, pc::PcKey::left},
    {XKB_KEY_Right, pc::PcKey::right},       {XKB_KEY_KP_Right, pc::PcKey::right},
    {XKB_KEY_Home, pc::PcKey::home},         {XKB_KEY_KP_Home, pc::PcKey::home},
    {XKB_KEY_End, pc::PcKey::end},           {XKB_KEY_KP_End, pc::PcKey::end},
    {XKB_KEY_Prior, pc::PcKey::page_up},     {XKB_KEY_KP_Prior, pc::PcKey::page_up},
    {XKB_KEY_Next, pc::PcKey::page_down},    {XKB_KEY_KP_Next, pc::PcKey::page_down},
    {XKB_KEY_Insert, pc::PcKey::insert},     {XKB_KEY_KP_Insert, pc::PcKey::insert},
    {XKB_KEY_Delete, pc::PcKey::del},        {XKB_KEY_KP_Delete, pc::PcKey::del},
    {XKB_KEY_F1, pc::PcKey::f1},             {XKB_KEY_F2, pc::PcKey::f2},
    {XKB_KEY_F3, pc::PcKey::f3},             {XKB_KEY_F4, pc::PcKey::f4},
    {XKB_KEY_F5, pc::PcKey::f5},             {XKB_KEY_F6, pc::PcKey::f6},
    {XKB_KEY_F7, pc::PcKey::f7},             {XKB_KEY_F8, pc::PcKey::f8},
    {XKB_KEY_F9, pc::PcKey::f9},             {XKB_KEY_F10, pc::PcKey::f10},
    {XKB_KEY_F11, pc::PcKey::f11},           {XKB_KEY_F12, pc::PcKey::f12},
});
// clang-format on

std::optional<pc::PcKey> pc_key(xkb_keysym_t keysym)
{
    for (const auto &[symbol, key] : pc_keys)
        if (symbol == keysym)
            return key;
    // Not found is the usual case for keys that type a character, such as the keypad's 1 under Num
    // Lock: they go on to be read as text.
    return std::nullopt;
}

// The letter and digit keys by their place on the keyboard, as XKB names
// the places: the US keyboard's characters on them.
struct Place {
    const char *name;
    char us;
};
// clang-format off
constexpr std::array<Place, 36> places{{
    {"AE01", '1'}, {"AE02", '2'}, {"AE03", '3'}, {"AE04", '4'}, {"AE05", '5'}, {"AE06", '6'},
    {"AE07", '7'}, {"AE08", '8'}, {"AE09", '9'}, {"AE10", '0'},
    {"AD01", 'q'}, {"AD02", 'w'}, {"AD03", 'e'}, {"AD04", 'r'}, {"AD05", 't'}, {"AD06", 'y'},
    {"AD07", 'u'}, {"AD08", 'i'}, {"AD09", 'o'}, {"AD10", 'p'},
    {"AC01", 'a'}, {"AC02", 's'}, {"AC03", 'd'}, {"AC04", 'f'}, {"AC05", 'g'}, {"AC06", 'h'},
    {"AC07", 'j'}, {"AC08", 'k'}, {"AC09", 'l'},
    {"AB01", 'z'}, {"AB02", 'x'}, {"AB03", 'c'}, {"AB04", 'v'}, {"AB05", 'b'}, {"AB06", 'n'},
    {"AB07", 'm'},
}};
// clang-format on

std::optional<char> us_character(xkb_keymap *keymap, xkb_keycode_t key)
{
    // The name belongs to the key's position, so the layout doesn't matter: on a French keyboard
    // the key that types "a" is AD01 and yields 'q' here.
    const char *name = xkb_keymap_key_get_name(keymap, key);
    if (name == nullptr)
        return std::nullopt;
    for (const Place &place : places)
        if (std::string_view(place.name) == name)
            return place.us;
    return std::nullopt;
}

// True when at least one character was pushed. A text may hold several, which then go in as
// separate keystrokes in their order; an empty one, as a Shift key gives, pushes nothing.
bool push_text(std::string_view utf8, pc::KeyBuffer &keys)
{
    bool any = false;
    for (const uint8_t character : pc::cp437_from_utf8(utf8)) {
        keys.push(pc::character_key(character));
        any = true;
    }
    return any;
}

std::string key_text(xkb_state *state, xkb_keycode_t key)
{
    // This first call measures. The size leaves out the closing NUL that the second call writes,
    // hence one byte more and the trim afterwards: "é" takes 2 bytes in UTF-8, so the buffer has 3
    // and the result 2.
    const int size = xkb_state_key_get_utf8(state, key, nullptr, 0);
    if (size <= 0)
        return {};
    std::string text(static_cast<std::size_t>(size) + 1, '\0');
    xkb_state_key_get_utf8(state, key, text.data(), text.size());
    text.resize(static_cast<std::size_t>(size));
    return text;
}

// Alt+letter is the key, wherever the layout puts its letter.
std::optional<pc::Keystroke> alt_chord(xkb_keymap *keymap, xkb_keycode_t key)
{
    const std::optional<char> us = us_character(keymap, key);
    return us ? pc::alt_keystroke(*us) : std::nullopt;
}

// Ctrl+letter by the layout's letter: 1 to 26. Nothing for another key.
std::optional<pc::Keystroke> control_chord(xkb_keysym_t keysym)
{
    // Lowered first so that Shift or Caps Lock makes no difference: both "c" and "C" give 0x63 -
    // 0x61 + 1 = 3.
    const xkb_keysym_t lower = xkb_keysym_to_lower(keysym);
    if (lower < XKB_KEY_a || lower > XKB_KEY_z)
        return std::nullopt;
    return pc::character_key(static_cast<uint8_t>(lower - XKB_KEY_a + 1));
}

// Stands in for xkbcommon's own logger, which writes to stderr.
void no_log(xkb_context * /*context*/, xkb_log_level /*level*/, const char * /*format*/, va_list /*arguments*/) {}

} // namespace

// A context that could not be made comes back null, for the caller to check.
Context quiet_context(xkb_context_flags flags)
{
    Context context(xkb_context_new(flags));
    if (context)
        xkb_context_set_log_fn(context.get(), no_log);
    return context;
}

// Takes over the caller's references to the keymap and the state, but adds its own to the context,
// which the caller goes on owning. A null state means a fresh one with no modifier down.
Keyboard::Keyboard(xkb_context *context, xkb_keymap *keymap, xkb_state *state, Modifiers modifiers)
    : context_(xkb_context_ref(context)), keymap_(keymap),
      state_(state != nullptr ? state : xkb_state_new(keymap)), modifiers_(modifiers)
{
}

std::unique_ptr<Keyboard> Keyboard::from_text(xkb_context *context, std::string_view keymap, Modifiers modifiers)
{
    // xkbcommon wants the text's length without the NUL that Wayland sends.
    while (!keymap.empty() && keymap.back() == '\0')
        keymap.remove_suffix(1);
    xkb_keymap *compiled = xkb_keymap_new_from_buffer(context, keymap.data(), keymap.size(),
                                                      XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
    // Text that doesn't compile gives null instead of a keyboard.
    if (compiled == nullptr)
        return nullptr;
    return std::make_unique<Keyboard>(context, compiled, nullptr, modifiers);
}

Keyboard::~Keyboard()
{
    xkb_state_unref(state_);
    xkb_keymap_unref(keymap_);
    xkb_context_unref(context_);
}

// Ownership passes as in the constructor. The old references are dropped first, so a caller
// handing back the same keymap must bring a further reference to it. A Compose sequence under way
// is kept.
void Keyboard::replace_keymap(xkb_keymap *keymap, xkb_state *state)
{
    xkb_state_unref(state_);
    xkb_keymap_unref(keymap_);
    keymap_ = keymap;
    state_ = state != nullptr ? state : xkb_state_new(keymap);
}

bool Keyboard::active(const char *modifier) const
{
    // The call answers -1 for a modifier the keymap lacks, which must count as not active; hence
    // the comparison with 0. Effective takes in latched and locked modifiers as well as held ones.
    return xkb_state_mod_name_is_active(state_, modifier, XKB_STATE_MODS_EFFECTIVE) > 0;
}

Press Keyboard::press(xkb_keycode_t key, pc::KeyBuffer &keys)
{
    // The key's meaning in the state before it went down, as xkbcommon
    // wants it.
    const xkb_keysym_t keysym = xkb_state_key_get_one_sym(state_, key);
    // Done before the state is updated, since the shifts and the text are read from it too.
    const Press result = keystrokes(key, keysym, keys);
    if (modifiers_ == Modifiers::from_keys)
        xkb_state_update_key(state_, key, XKB_KEY_DOWN);
    return result;
}

void Keyboard::release(xkb_keycode_t key)
{
    if (modifiers_ == Modifiers::from_keys)
        xkb_state_update_key(state_, key, XKB_KEY_UP);
}

void Keyboard::update_modifiers(xkb_mod_mask_t depressed, xkb_mod_mask_t latched, xkb_mod_mask_t locked,
                                xkb_layout_index_t depressed_layout, xkb_layout_index_t latched_layout,
                                xkb_layout_index_t locked_layout)
{
    // The masks and layouts replace the former ones rather than add to them, so a call must carry
    // all six current values.
    xkb_state_update_mask(state_, depressed, latched, locked, depressed_layout, latched_layout, locked_layout);
}

bool Keyboard::repeats(xkb_keycode_t key) const { return xkb_keymap_key_repeats(keymap_, key) != 0; }

Press Keyboard::keystrokes(xkb_keycode_t key, xkb_keysym_t keysym, pc::KeyBuffer &keys)
{
    // Also the answer for a key that yields several keysyms at once; such a key doesn't reach
    // Compose either.
    if (keysym == XKB_KEY_NoSymbol)
        return Press::nothing;
    const pc::Shifts shifts{active(XKB_MOD_NAME_SHIFT), active(XKB_MOD_NAME_CTRL), active(XKB_MOD_NAME_ALT)};
    const std::optional<pc::PcKey> named = pc_key(keysym);
    // Tested ahead of the rest so that the chord leaves no Enter in the buffer; the keypad's Enter
    // counts too.
    if (named == pc::PcKey::enter && shifts.alt)
        return Press::full_screen;

    // Alt and Ctrl chords are no part of a Compose sequence; a key pressed
    // in the middle of one is.
    if (!shifts.alt && !shifts.control) {
        // Comes before the named keys, so that Escape or an arrow in mid-sequence goes to the
        // sequence. A dead acute returns nothing; the "e" after it pushes "é", 130 in code page
        // 437.
        if (const std::optional<Press> press = compose(keysym, keys))
            return *press;
    }

    if (named) {
        keys.push(pc::pc_keystroke(*named, shifts));
        return Press::keystrokes;
    }
    if (shifts.alt) {
        const std::optional<pc::Keystroke> keystroke = alt_chord(keymap_, key);
        // Alt with a key outside the table of places ends here and doesn't fall through to its
        // plain character.
        if (!keystroke)
            return Press::nothing;
        keys.push(*keystroke);
        return Press::keystrokes;
    }
    if (shifts.control) {
        // Ctrl with a key other than a letter goes on to the text below.
        if (const std::optional<pc::Keystroke> keystroke = control_chord(keysym)) {
            keys.push(*keystroke);
            return Press::keystrokes;
        }
    }
    // Modifiers and locks type nothing, and so give nothing.
    return push_text(key_text(state_, key), keys) ? Press::keystrokes : Press::nothing;
}

// An empty optional means the key is no part of a sequence and is still to be handled;
// Press::nothing means the sequence has used it up.
std::optional<Press> Keyboard::compose(xkb_keysym_t keysym, pc::KeyBuffer &keys)
{
    std::string composed;
    switch (compose_.feed(context_, keysym, composed)) {
    case Compose::Result::composing:
    case Compose::Result::cancelled:
        return Press::nothing;
    case Compose::Result::composed:
        return push_text(composed, keys) ? Press::keystrokes : Press::nothing;
    case Compose::Result::not_composing:
        break;
    }
    return std::nullopt;
}

} // namespace xkb
