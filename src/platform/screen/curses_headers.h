// ncurses with its terminfo interface, for the few files that talk to the
// terminal: wide-character functions on, and term.h's macros named after
// capabilities that clash with ordinary words kept out of the way.
#pragma once

#ifndef _XOPEN_SOURCE_EXTENDED
#define _XOPEN_SOURCE_EXTENDED 1
#endif
#include <ncursesw/curses.h>
#include <ncursesw/term.h>

#undef lines
#undef columns
