// The expression stack on which texts are built: push texts and numbers,
// clip, join, cut a part, pop into a fixed-length text. One stack for the
// program, used from its one thread. Taking more entries than were pushed
// is a fault in the caller and stops the program with a message.
#ifndef FLEETSCAN_RUNTIME_CORE_EXPRESSION_STACK_H_
#define FLEETSCAN_RUNTIME_CORE_EXPRESSION_STACK_H_

#include <cstddef>
#include <cstdint>

namespace fleetscan::rt {

// Pushes `length` bytes of `text`.
void PushString(const char* text, std::size_t length);

// Pushes a whole number; it becomes its plain decimal digits (a minus sign
// when negative, no blanks, no leading zeros) when joined or popped.
void PushLong(std::int32_t value);

// Drops the top text's trailing blanks.
void ClipString();

// Replaces the two top entries by their join, the deeper one first.
void ConcatStrings();

// Keeps the top text's part from 1-based `position` for `length` bytes
// (less where the text ends first, nothing when it starts past the end).
// Position 0 is a fault in the caller and stops the program.
void SubString(std::size_t position, std::size_t length);

// Pops the top entry into the fixed-length `target`, blank-padded or cut to
// `width`.
void PopString(char* target, std::size_t width);

// The number of entries on the stack (0 once every text built is popped).
std::size_t ExpressionStackDepth();

}  // namespace fleetscan::rt

#endif  // FLEETSCAN_RUNTIME_CORE_EXPRESSION_STACK_H_
