/*
 * Defines the one settings object that the header declares extern.
 */
#include "shell/GlobalSettings.h"

GlobalSettings globalSettings;
