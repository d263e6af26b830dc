#include "controls/VtDataEntry/tests/data_entry_fixture.h"
