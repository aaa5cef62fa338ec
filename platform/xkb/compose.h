// Dead keys and the Compose key, through xkbcommon's compose module and the
// locale's Compose table. The table takes some milliseconds to read: it is
// loaded when the first dead key or Compose key is pressed, not before, so
// that a show nobody types accents in pays nothing for it.
#ifndef PLATFORM_XKB_COMPOSE_H
#define PLATFORM_XKB_COMPOSE_H

#include <memory>
#include <string>
#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon.h>

namespace xkb {

class Compose {
public:
    enum class Result {
        not_composing, // the key is the key itself
        composing,     // part of a sequence: nothing yet
        composed,      // a sequence ended: `text` is what it types
        cancelled,     // a sequence that the table does not know: nothing
    };

    // The keysym of a key pressed: whether it is part of a sequence.
    Result feed(xkb_context *context, xkb_keysym_t keysym, std::string &text);

    // The table and the state, once loaded (for the tests).
    [[nodiscard]] bool loaded() const { return state_ != nullptr; }

    // Keysyms that start a sequence.
    static bool starts_sequence(xkb_keysym_t keysym);

private:
    bool load(xkb_context *context);

    struct TableDeleter {
        void operator()(xkb_compose_table *table) const { xkb_compose_table_unref(table); }
    };
    struct StateDeleter {
        void operator()(xkb_compose_state *state) const { xkb_compose_state_unref(state); }
    };

    // The state goes before the table it reads.
    std::unique_ptr<xkb_compose_table, TableDeleter> table_;
    std::unique_ptr<xkb_compose_state, StateDeleter> state_;
    bool failed_ = false; // no table for the locale: dead keys stay keys
};

} // namespace xkb

#endif
