#include "sievemark/MatchKind.h"
