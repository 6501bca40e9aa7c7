#pragma once

// Every place where a test can stand in for the outside world (the clock, the data folder,
// the computer's name, printers, the file viewer, message answers, fault hooks) registers
// here how to put itself back. The test runner calls ResetSeams() after every test, so a
// stand-in a test forgot can never reach the next one.
using SeamReset = void (*)();

// Returns true, so that a seam registers itself where it is defined:
//   const bool registered = RegisterSeam([] { g_hook = nullptr; });
bool RegisterSeam(SeamReset reset);
// Puts every registered seam back to the real world.
void ResetSeams();
