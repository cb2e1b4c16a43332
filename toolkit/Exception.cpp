#include "toolkit/Exception.h"
