// The runtime's own handler of std::terminate names the exception's type,
// demangled, on the standard error, which a program without a console does not
// have; its demangler alone is 46 KB of every release. This one ends the
// program as that one does once it has printed.
#include <cstdlib>
#include <exception>

namespace __gnu_cxx {

void __verbose_terminate_handler() { std::abort(); }

}  // namespace __gnu_cxx
