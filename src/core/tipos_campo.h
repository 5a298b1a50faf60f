#pragma once
// The types of a dataset's fields, shared by the dataset and the store of its rows.

namespace kt {

enum class FieldType { Unknown, Boolean, Int8, Int16, Int32, Int64, Float, Bcd, String, Memo, DateTime, Blob };

} // namespace kt
