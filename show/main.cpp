// The show: two full-screen pictures, each held until a key is pressed,
// then the text screen and the signature.
#include <cstdio>
#include <cstring>

#include <conio.h>

#include "pictures/pictures.h"
#include "vga/vga.h"

int main()
{
    const char *fich1;
    const char *fich2;

    fich1 = "babylon5.pcx";
    fich2 = "nuages.bmp";

    setmode(0x13);
    if (loadpcx(fich1, 64000, ecran) == 0) {
        setmode(3);
        printf("ERREUR: incapable de charger %s!", fich1);
        return 0;
    }
    getch();

    // The DAC still holds the first picture's colours: the screen takes
    // its colour 0.
    memset(ecran, 0, 64000);
    if (loadbmp(fich2, 320, 200, ecran) == 0) {
        setmode(3);
        printf("ERREUR: incapable de charger %s!", fich2);
        return 0;
    }
    getch();

    setmode(3);
    printf("L'equipe diaporama\n"
           "diaporama@example.org\n"
           "http://www.example.org/diaporama/");
    return 0;
}
