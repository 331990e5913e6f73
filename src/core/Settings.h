#pragma once
// The main window's keys of daviz.dba; the settings files themselves are core/domain/Settings.h.
#include "core/domain/MainSettings.h"
#include "core/domain/Settings.h"
