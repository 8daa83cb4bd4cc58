// How every dialog takes a file name: the characters that may be typed
// (letters, digits and DOS's punctuation; no space), with lower-case
// letters taken as capitals and the remembered name offered for editing.
#pragma once
#include "input/field_editor.h"

constexpr char FileNameChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.$&#@!%`~'()-{}_/\\:";
static_assert(sizeof FileNameChars - 1 == 55);
constexpr FieldOptions kFileNameOptions = FieldSet({FieldOption::UpperCase, FieldOption::KeepText});
