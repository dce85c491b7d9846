#pragma once

namespace vandrel {

// A wait on the database server normally lets the window's events run and, when it lasts,
// shows a notice with "Annuleren". Where events must not run (a grid reading its rows
// while it paints: a paint cannot be interrupted by another), such a scope makes the
// waits quiet: no events, no notice. A server that stops answering is still found out and
// the connection reported lost, as in any wait, and sooner: the window cannot turn, so a
// quiet wait asks a new connection beside it after 1 s and gives up when that gets no
// answer within 3 s.
class QuietServerWait {
public:
    QuietServerWait();
    ~QuietServerWait();
    QuietServerWait(const QuietServerWait&) = delete;
    QuietServerWait& operator=(const QuietServerWait&) = delete;

    // Whether a scope is open on this thread.
    static bool active();
};

} // namespace vandrel
