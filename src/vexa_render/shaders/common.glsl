// The common shader library: put in front of every module's pieces (see
// shaders/module.hpp for the stage and entry macros and VEXA_BINDING).
