// The one unit that holds stb_image's implementation (the background image loader uses it).
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
