/* A stand-in for the installer stub where the stub cannot be built (natively):
   linked with the stub's own resources, the way the stub is linked. */
int main(void) { return 0; }
