// Extra roots: variables outside the managed heaps that hold a reference
// the collector must keep (test fixtures keep objects in C++ members,
// which the stack scan does not see). The collector marks what every
// registered slot holds at each collection, with the other roots. The
// program registers none.
//
// Lock-free: a fixed table of atomic slot addresses, so that a thread that
// is stopped (either stop mode) in the middle of a registration can never
// hold up the collector.
#pragma once

class Object;

// Capacity of the table.
inline constexpr int kMaxExtraRoots = 1024;

// Adds the variable at slot to the roots; false when the table is full
// (logged) or slot is null. A slot registered twice counts twice.
bool registerExtraRoot(Object** slot);
// Removes one registration of slot; false when it was not registered.
bool unregisterExtraRoot(Object** slot);
// Calls mark with what each registered slot holds (null values skipped).
void forEachExtraRoot(void (*mark)(Object* object, void* context), void* context);
// Registered slots (for tests).
int extraRootCount();
