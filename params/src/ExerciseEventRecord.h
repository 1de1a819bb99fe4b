#pragma once
// One event of the exercise logs "db3a.out" and "db3c.out"; the record and
// its one encoding live in the bytes layer, shared with the set-up program.
#include <kvo/exercise_record.h>
