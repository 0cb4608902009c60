#include "modelling/ProjectableObjectRef.hpp"

// The class is a plain value held in its header; this unit keeps the one-source-per-class
// layout and checks that the header stands on its own.
