// Ctrl+C for a program that goes on after it: the command interpreter gives
// a new prompt, or asks whether to end the batch, instead of ending itself.
//
// catch_interrupts installs a SIGINT handler (without SA_RESTART, so that a
// read of the terminal returns at once) that marks an interrupt as pending
// and makes interrupt_fd readable, so that a wait with poll() wakes up for
// it. start_and_wait ignores SIGINT while it waits, as system() does: a
// child that Ctrl+C ends is seen by its status. The handler is the
// process's one mutable global state, as signal handling needs it.
#pragma once

namespace zolt {

void catch_interrupts();
// True when SIGINT came since the last take_interrupt.
bool interrupt_pending();
// Whether one came, and forgets it.
bool take_interrupt();
// Readable while an interrupt is pending; -1 when interrupts are not caught.
int interrupt_fd();

}  // namespace zolt
