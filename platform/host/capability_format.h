// The parameters of a terminfo string capability put in, as tparm puts
// them: "\E[%i%p1%d;%p2%dH" with 4 and 9 gives "\E[5;10H". The language is
// terminfo(5)'s: %p1 to %p9 push a parameter, %d %o %x %X %c (with printf's
// flags, width and precision) pop and print, %{n} and %'c' push constants,
// %P and %g set and get variables, arithmetic, bit and logical operators,
// %i counts from one, and %? %t %e %; choose.
//
// Done here rather than by ncurses' tiparm so that what encodes frames
// needs no terminal set up: the capabilities are looked up once, and every
// cursor address and scroll region after that is formatted from them.
#pragma once
#include <string>
#include <string_view>

// `capability` (padding already taken out) with its parameters, numbers
// only: %s and %l, which take strings, print nothing and count 0.
std::string FormatCapability(std::string_view capability, int first = 0, int second = 0);
