#pragma once
// Files written off the main thread (pictures, stored replies, cache clean-ups, the kit's reads
// that make their cache folders, downloads) count here from the moment they are asked for until
// they are on the disk or dropped, so that whoever reads or removes those folders as a whole can
// first wait until the disk is at rest: tests, before they look at a sandbox or remove it. The
// writers never wait for each other or for a waiter here; they wait only at the gate (`pass`),
// and only while a test holds them. The application waits for them on the main thread only as it
// quits, bounded, so the writes it asked for land.
#include <cstddef>
#include <functional>
#include <memory>

namespace pf::DiskWrites {

// One write asked for. It counts while a copy lives: kept in the work's closure, the write
// counts until the work has run or was dropped unrun.
using Ticket = std::shared_ptr<const void>;
Ticket begin();

// Writes asked for and not done yet.
std::size_t pending();

// Waits, at most `seconds` of real time, until no write is pending; true when none is. Returns
// at once when the writers are idle. Never from a writer's own thread: it would wait for itself.
bool waitUntilIdle(double seconds);

// A writer that gathers writes for a moment before it writes (the reply store) must not make a
// wait last that moment: it gathers only while `waiting()` is false, and hears through `hurry`
// that somebody started waiting while it gathers, so it writes at once. The function runs on the
// waiting thread after `waiting()` became true; it is never called once the returned handle has
// gone; never let the handle go from within the function itself.
using Listener = std::shared_ptr<const void>;
[[nodiscard]] Listener onWait(std::function<void()> hurry);
// Whether somebody is in waitUntilIdle now, with writes pending. Takes no lock: a gatherer may
// ask under its own.
bool waiting();

// ----- holding the writers, for tests that make a write late on purpose -----
// A writer on a thread of its own calls pass() just before it touches the disk. While the
// writers are held, pass() waits until release(), or until somebody starts waiting in
// waitUntilIdle, which ends the hold: what was held then lands before that wait returns. A held
// writer goes on by itself after kMaxHoldSeconds, so a hold never outlives its test for long.
inline constexpr double kMaxHoldSeconds = 30.0;
void hold();
void release();
void pass();
// Writers waiting in pass() now.
std::size_t heldWriters();

}  // namespace pf::DiskWrites
