// An empty program the layer checks link whole libraries into (see src/CMakeLists.txt): the
// domain library without Qt Widgets, core without the subsystems.
int main() { return 0; }
