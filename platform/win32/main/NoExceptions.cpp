// setup.exe is built without exceptions: nothing in it throws or catches.
// The standard library still reports a broken precondition (a string past
// its maximum size, memory exhausted, a call of an empty std::function) by
// calling one of its throw helpers, which would bring in the exception
// machinery, the unwinder and, through the default terminate handler, the
// demangler. Here each helper ends the process at once instead, which is what
// an exception that nothing catches came to anyway, without that code.
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

[[noreturn]] void EndAtOnce() { std::abort(); }

}  // namespace

namespace std {

void __throw_bad_alloc() { EndAtOnce(); }
void __throw_bad_array_new_length() { EndAtOnce(); }
void __throw_bad_function_call() { EndAtOnce(); }
void __throw_length_error(const char*) { EndAtOnce(); }
void __throw_logic_error(const char*) { EndAtOnce(); }
void __throw_out_of_range(const char*) { EndAtOnce(); }
void __throw_out_of_range_fmt(const char*, ...) { EndAtOnce(); }
void __throw_invalid_argument(const char*) { EndAtOnce(); }

}  // namespace std

namespace __gnu_cxx {

// The default terminate handler prints the exception's demangled type name.
void __verbose_terminate_handler() { EndAtOnce(); }

}  // namespace __gnu_cxx

extern "C" void __cxa_pure_virtual() { EndAtOnce(); }

// Memory that cannot be had ends the process instead of throwing std::bad_alloc.
void* operator new(std::size_t size) {
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    EndAtOnce();
}

void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
