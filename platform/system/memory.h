// How the program's memory is laid out, set once at start.
#pragma once

namespace sys
{

// Lets the allocator's heap lie in transparent huge pages where the system offers them on
// request. On virtual machines with shadow page tables the first touch of each fresh 4 KB page
// costs 10 µs and more, so a run that fills tens of megabytes of records, keys and pages spends
// more on page faults than on its work; a 2 MB page costs one fault. The heap takes its room in
// large steps and keeps what is freed for the next run instead of giving it back and faulting
// it in again. Call first thing in main(), before any thread starts. Where the system offers no
// huge pages, the heap works as before.
void heapOnHugePages();

} // namespace sys
