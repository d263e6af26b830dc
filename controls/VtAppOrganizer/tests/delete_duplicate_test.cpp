#include "controls/VtAppOrganizer/tests/organizer_fixture.h"
