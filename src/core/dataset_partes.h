// Helpers the parts of the dataset share.

#pragma once

#include "core/dataset.h"

namespace kt {

namespace {

inline bool isNull(const QVariant& v) { return !v.isValid() || v.isNull(); }

inline bool isNumberVariant(const QVariant& v) { return IsNumberVariant(v); }

inline bool isIntegralVariant(const QVariant& v)
{
    return isNumberVariant(v) && v.typeId() != QMetaType::Float && v.typeId() != QMetaType::Double;
}

} // namespace

} // namespace kt
