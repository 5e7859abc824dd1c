// Binding member functions so that a Python object whose __init__ never ran cannot reach them.
#pragma once

#include <pybind11/pybind11.h>

#include <string>
#include <typeinfo>
#include <utility>

namespace quilla60_py {

namespace py = pybind11;

// The C++ object of self, which must be a C whose constructor ran: pybind11 would hand out
// unconstructed storage for an object made with C.__new__ alone.
template <typename C>
C &SelfOf(py::handle self) {
    if (!py::isinstance<C>(self))
        throw py::type_error(std::string("expected a quilla60 object, not ") + Py_TYPE(self.ptr())->tp_name);
    auto *instance = reinterpret_cast<py::detail::instance *>(self.ptr());
    auto holder = instance->get_value_and_holder(py::detail::get_type_info(typeid(C)), false);
    if (!holder || !holder.holder_constructed())
        throw py::type_error(std::string(Py_TYPE(self.ptr())->tp_name) + " object was not initialised (__init__ not called)");
    return *holder.template value_ptr<C>();
}

template <typename C, typename R, typename... A>
auto Checked(R (C::*f)(A...)) {
    return [f](py::handle self, A... a) -> R { return (SelfOf<C>(self).*f)(std::forward<A>(a)...); };
}
template <typename C, typename R, typename... A>
auto Checked(R (C::*f)(A...) const) {
    return [f](py::handle self, A... a) -> R { return (SelfOf<C>(self).*f)(std::forward<A>(a)...); };
}
// A function of the object's value, for properties written as lambdas.
template <typename C, typename F>
auto CheckedBy(F f) {
    return [f](py::handle self) { return f(SelfOf<C>(self)); };
}

}  // namespace quilla60_py
