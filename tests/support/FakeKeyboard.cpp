// Presses keys through KWin's fake-input protocol, as a keyboard plugged into
// the compositor would: the compositor routes them (its global shortcuts
// first, then the focused window), which no client-side injection does.
//   fake-keyboard            then one command a line on standard input:
//     press ctrl+alt+space   holds the keys in order, lets go in reverse
//     type buy milk          each character of the rest of the line
// Each command is answered "ok" on standard output once the compositor has
// taken every key, or "error: ..." for one it cannot type. One device serves
// every command, so the seat's keyboard set does not change between them.
// Needs the compositor's permission for the interface (KWin grants it to
// every client under KWIN_WAYLAND_NO_PERMISSION_CHECKS=1).
#include "fake-input-client-protocol.h"

#include <linux/input-event-codes.h>
#include <wayland-client.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The first version with keyboard_key.
constexpr uint32_t keyboardVersion = 4;

struct Globals
{
    org_kde_kwin_fake_input *input = nullptr;
    uint32_t version = 0;
};

void announce(void *data, wl_registry *registry, uint32_t name, const char *interface, uint32_t version)
{
    auto *globals = static_cast<Globals *>(data);
    if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && !globals->input) {
        globals->version = std::min(version, keyboardVersion);
        globals->input = static_cast<org_kde_kwin_fake_input *>(
            wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, globals->version));
    }
}

void withdraw(void *, wl_registry *, uint32_t) {}

const wl_registry_listener registryListener{announce, withdraw};

struct Stroke
{
    uint32_t key;
    bool shift;
};

std::optional<uint32_t> namedKey(const std::string &name)
{
    static const std::map<std::string, uint32_t> keys{
        {"ctrl", KEY_LEFTCTRL}, {"alt", KEY_LEFTALT},     {"shift", KEY_LEFTSHIFT}, {"meta", KEY_LEFTMETA},
        {"space", KEY_SPACE},   {"escape", KEY_ESC},      {"enter", KEY_ENTER},     {"tab", KEY_TAB},
        {"backspace", KEY_BACKSPACE}, {"up", KEY_UP}, {"down", KEY_DOWN},
        // The context-menu key is "compose" to the kernel.
        {"menu", KEY_COMPOSE},
    };
    if (const auto found = keys.find(name); found != keys.end())
        return found->second;
    return std::nullopt;
}

// The key for one character on a US layout, KWin's default.
std::optional<Stroke> strokeFor(char c)
{
    static const char *const rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
    static const uint32_t rowStarts[] = {KEY_Q, KEY_A, KEY_Z};
    const bool upper = std::isupper(static_cast<unsigned char>(c)) != 0;
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (int row = 0; row < 3; ++row)
        if (const char *at = std::strchr(rows[row], lower); at && lower != '\0')
            return Stroke{rowStarts[row] + static_cast<uint32_t>(at - rows[row]), upper};
    if (c >= '1' && c <= '9')
        return Stroke{KEY_1 + static_cast<uint32_t>(c - '1'), false};
    switch (c) {
    case '0': return Stroke{KEY_0, false};
    case ' ': return Stroke{KEY_SPACE, false};
    case '-': return Stroke{KEY_MINUS, false};
    case '.': return Stroke{KEY_DOT, false};
    case ',': return Stroke{KEY_COMMA, false};
    case '/': return Stroke{KEY_SLASH, false};
    case '#': return Stroke{KEY_3, true};
    case '@': return Stroke{KEY_2, true};
    case '!': return Stroke{KEY_1, true};
    default: return std::nullopt;
    }
}

class Keyboard
{
public:
    Keyboard(wl_display *display, org_kde_kwin_fake_input *input) : m_display(display), m_input(input) {}

    void key(uint32_t code, bool down)
    {
        org_kde_kwin_fake_input_keyboard_key(m_input, code,
                                             down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
    }

    // Waits until the compositor has read every key sent so far.
    bool settle() { return wl_display_roundtrip(m_display) >= 0; }

private:
    wl_display *m_display;
    org_kde_kwin_fake_input *m_input;
};

std::string run(Keyboard &keyboard, const std::string &line)
{
    std::istringstream words(line);
    std::string verb;
    words >> verb;
    std::string rest;
    std::getline(words, rest);
    if (!rest.empty() && rest.front() == ' ')
        rest.erase(0, 1);
    if (verb == "press") {
        std::vector<uint32_t> held;
        std::istringstream names(rest);
        std::string name;
        while (std::getline(names, name, '+')) {
            const auto code = namedKey(name);
            if (!code)
                return "error: no key named '" + name + "'";
            held.push_back(*code);
        }
        if (held.empty())
            return "error: press names no key";
        for (const uint32_t code : held)
            keyboard.key(code, true);
        for (auto it = held.rbegin(); it != held.rend(); ++it)
            keyboard.key(*it, false);
    } else if (verb == "type") {
        std::vector<Stroke> strokes;
        for (const char c : rest) {
            const auto stroke = strokeFor(c);
            if (!stroke)
                return std::string("error: cannot type '") + c + "'";
            strokes.push_back(*stroke);
        }
        for (const Stroke &stroke : strokes) {
            if (stroke.shift)
                keyboard.key(KEY_LEFTSHIFT, true);
            keyboard.key(stroke.key, true);
            keyboard.key(stroke.key, false);
            if (stroke.shift)
                keyboard.key(KEY_LEFTSHIFT, false);
        }
    } else {
        return "error: unknown command '" + verb + "' (press, type)";
    }
    return keyboard.settle() ? "ok" : "error: the compositor closed the connection";
}

} // namespace

int main()
{
    wl_display *display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "fake-keyboard: no Wayland display (WAYLAND_DISPLAY)\n");
        return 1;
    }
    Globals globals;
    wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, &globals);
    wl_display_roundtrip(display);
    if (!globals.input) {
        std::fprintf(stderr, "fake-keyboard: the compositor offers no org_kde_kwin_fake_input (KWin hides it from "
                             "clients it does not trust: set KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 for it)\n");
        return 1;
    }
    if (globals.version < keyboardVersion) {
        std::fprintf(stderr, "fake-keyboard: org_kde_kwin_fake_input version %u has no keyboard\n", globals.version);
        return 1;
    }
    org_kde_kwin_fake_input_authenticate(globals.input, "fake-keyboard", "types the keys of a test");
    if (wl_display_roundtrip(display) < 0) {
        std::fprintf(stderr, "fake-keyboard: the compositor refused the device\n");
        return 1;
    }
    Keyboard keyboard(display, globals.input);
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.empty())
            continue;
        std::cout << run(keyboard, line) << std::endl;
    }
    org_kde_kwin_fake_input_destroy(globals.input);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return 0;
}
