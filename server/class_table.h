// The module's four creatable classes and the filter's mapper description.
#pragma once

#include "directshow/class_factory.h"

namespace lumaren {

dshow::ClassTable ModuleClassTable() noexcept;
const dshow::FilterRegistrationData& FilterRegistration() noexcept;

}  // namespace lumaren
