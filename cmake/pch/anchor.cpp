// Compiles the precompiled headers that the targets of the tree reuse (cmake/VtTargets.cmake).
