// A program for the signature check to look at; it is never run.
int wmain() { return 0; }
