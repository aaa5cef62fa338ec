// The terminal while it is the graphics screen: its alternate screen, the
// cursor hidden, keys read raw (no echo, no line editing, Ctrl-C a
// character as under DOS). However the process ends, even by a signal that
// kills it, the terminal is given back as it was found.
#ifndef PLATFORM_TERMINAL_SESSION_H
#define PLATFORM_TERMINAL_SESSION_H

#include <memory>
#include <string_view>

namespace pc {

class TerminalSession {
public:
    // Nothing when `input` is no terminal whose modes can be set.
    static std::unique_ptr<TerminalSession> open(int input, int output);
    TerminalSession(const TerminalSession &) = delete;
    TerminalSession &operator=(const TerminalSession &) = delete;
    ~TerminalSession();

    // Writes all of `bytes` to the terminal; false if it is gone.
    bool write(std::string_view bytes) const;

    [[nodiscard]] int input() const { return input_; }
    [[nodiscard]] int output() const { return output_; }

private:
    TerminalSession(int input, int output) : input_(input), output_(output) {}

    int input_;
    int output_;
};

} // namespace pc

#endif
