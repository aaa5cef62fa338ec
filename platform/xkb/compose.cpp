#include "platform/xkb/compose.h"

#include <cstdlib>
#include <xkbcommon/xkbcommon-keysyms.h>

namespace xkb {

namespace {

// The locale whose Compose table the user expects, as the C library would
// find it; the show itself never calls setlocale. xkbcommon reads "C" as
// en_US.UTF-8's table.
const char *compose_locale()
{
    for (const char *name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char *value = std::getenv(name);
        if (value != nullptr && *value != '\0')
            return value;
    }
    return "C";
}

} // namespace

bool Compose::starts_sequence(xkb_keysym_t keysym)
{
    // xkbcommon's dead keysyms run from dead_grave to dead_greek, with
    // dead_lowline and the others after dead_small_schwa in between.
    return keysym == XKB_KEY_Multi_key || (keysym >= XKB_KEY_dead_grave && keysym <= XKB_KEY_dead_greek);
}

bool Compose::load(xkb_context *context)
{
    if (state_ != nullptr)
        return true;
    if (failed_)
        return false;
    table_.reset(xkb_compose_table_new_from_locale(context, compose_locale(), XKB_COMPOSE_COMPILE_NO_FLAGS));
    if (table_ != nullptr)
        state_.reset(xkb_compose_state_new(table_.get(), XKB_COMPOSE_STATE_NO_FLAGS));
    failed_ = state_ == nullptr;
    return !failed_;
}

Compose::Result Compose::feed(xkb_context *context, xkb_keysym_t keysym, std::string &text)
{
    if (state_ == nullptr && !(starts_sequence(keysym) && load(context)))
        return Result::not_composing;
    if (xkb_compose_state_feed(state_.get(), keysym) == XKB_COMPOSE_FEED_IGNORED)
        return Result::not_composing;

    switch (xkb_compose_state_get_status(state_.get())) {
    case XKB_COMPOSE_COMPOSING:
        return Result::composing;
    case XKB_COMPOSE_COMPOSED: {
        const int size = xkb_compose_state_get_utf8(state_.get(), nullptr, 0);
        text.assign(static_cast<std::size_t>(size) + 1, '\0');
        xkb_compose_state_get_utf8(state_.get(), text.data(), text.size());
        text.resize(static_cast<std::size_t>(size));
        xkb_compose_state_reset(state_.get());
        return Result::composed;
    }
    case XKB_COMPOSE_CANCELLED:
        xkb_compose_state_reset(state_.get());
        return Result::cancelled;
    case XKB_COMPOSE_NOTHING:
        break;
    }
    return Result::not_composing;
}

} // namespace xkb
