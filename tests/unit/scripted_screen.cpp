// The chooser's stand-in for the unit tests: open_presenter gives the
// scripted screen.
#include "tests/unit/scripted_screen.h"

#include "platform/pc/presenter.h"

namespace scripted_screen {

namespace {

std::deque<Step> script;
int idle_waits = 0;

class Screen final : public pc::Presenter {
public:
    std::optional<pc::Keystroke> wait_keystroke(pc::KeyBuffer &keys) override
    {
        // Everything typed before the show looks comes first, into the
        // buffer, as the window system would queue it.
        while (!script.empty()) {
            const Step step = script.front();
            script.pop_front();
            if (!step)
                return std::nullopt;
            keys.push(*step);
        }
        if (keys.empty()) {
            ++idle_waits;
            return std::nullopt;
        }
        return keys.pop();
    }

    // Files are read at once here: nothing to wait for.
    bool wait_readable(int /*fd*/) override { return true; }
};

} // namespace

void add(Step step) { script.push_back(step); }

void clear()
{
    script.clear();
    idle_waits = 0;
}

int waits_with_nothing() { return idle_waits; }

} // namespace scripted_screen

namespace pc {

std::unique_ptr<Presenter> open_presenter() { return std::make_unique<scripted_screen::Screen>(); }

} // namespace pc
