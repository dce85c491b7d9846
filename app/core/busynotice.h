#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace vandrel {

// A wait on something outside the program (the database server) that has lasted: the
// user sees it with "Annuleren" while the waiting code keeps the window's events turning.
// The notice is modal, so no other window starts work on what is being waited for.
// Made through an installable factory, as messages go through the Ui port: tests put a
// scripted notice in its place.
class BusyNotice {
public:
    virtual ~BusyNotice() = default;
    // The user chose "Annuleren" (or closed the notice).
    virtual bool cancelled() const = 0;

    // A notice on the screen from now until it is destroyed.
    static std::unique_ptr<BusyNotice> show(const QString& text);

    using Factory = std::function<std::unique_ptr<BusyNotice>(const QString& text)>;
    // Installs a factory; an empty one restores the window (or, without widgets, a notice
    // nobody sees and nobody cancels).
    static void install(Factory factory);
};

} // namespace vandrel
