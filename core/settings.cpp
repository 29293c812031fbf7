#include "core/settings.h"

char projectname[PROJECTNAME_MAX + 1];
