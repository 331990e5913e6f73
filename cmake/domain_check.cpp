// Links the whole domain library into a program without Qt Widgets (see src/CMakeLists.txt).
int main() { return 0; }
