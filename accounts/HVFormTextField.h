#pragma once
// The sign-up and account forms' text field is the platform's form field.

#include "platform/widgets/FormTextField.h"

using HVFormTextField = halvery::FormTextField;
