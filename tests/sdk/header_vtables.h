/* The public header's interfaces as its C declarations lay them out: the
   vtable slot of every method by name and the count of each interface's own
   methods, computed by the C compiler from the vtable structures. */
#ifndef LUMAREN_TESTS_HEADER_VTABLES_H
#define LUMAREN_TESTS_HEADER_VTABLES_H

#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

struct LumarenHeaderMethod {
    const char *name;
    /* The method's slot in the vtable, IUnknown's three included. */
    unsigned slot;
};

struct LumarenHeaderInterface {
    const char *name;
    const IID *iid;
    /* Methods after IUnknown's three: the vtable's size in slots, less 3. */
    unsigned ownMethods;
    const struct LumarenHeaderMethod *methods;
    unsigned methodCount;
};

extern const struct LumarenHeaderInterface lumarenHeaderInterfaces[];
extern const unsigned lumarenHeaderInterfaceCount;

#ifdef __cplusplus
}
#endif

#endif
