// Compiled, never linked, by the layering tests with the include directories
// of one target: first a header the target may use, then one it must not reach.
#include VORELIS_OWN_HEADER
#include VORELIS_FORBIDDEN_HEADER
