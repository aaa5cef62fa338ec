#include "pictures/pictures.h"

#include <cstdio>

#include <dos.h>

#include "vga/vga.h"

// Reads one row of `largeur` bytes to `offset` in the 64 KiB segment of
// `image`; a row that would run past the segment's end goes on at its
// start. Gives the number of bytes read.
static size_t lireligne(FILE *fichbmp, char *image, uint16_t offset, int16_t largeur)
{
    size_t avant_fin = 65536 - offset;
    size_t voulu = static_cast<size_t>(largeur);

    if (voulu <= avant_fin)
        return fread(image + offset, 1, voulu, fichbmp);
    size_t lu = fread(image + offset, 1, avant_fin, fichbmp);
    if (lu < avant_fin)
        return lu;
    return lu + fread(image, 1, voulu - avant_fin, fichbmp);
}

int loadbmp(const char *nomfich, int16_t largeur, int16_t hauteur, char *image)
{
    FILE *fichbmp;
    char tampon[65536];              // a 320 x 200 picture's file at most, read in one go
    uint8_t palette[256][4] = {{0}}; // what a short file does not hold stays black
    int16_t coul;
    uint16_t offset;
    int16_t ligne;

    fichbmp = dos_fopen(nomfich, "rb");
    if (fichbmp == NULL)
        return 0;
    setvbuf(fichbmp, tampon, _IOFBF, sizeof tampon);

    fseek(fichbmp, 54L, SEEK_SET);
    fread(palette, 1, 1024, fichbmp);
    for (coul = 0; coul < 256; coul++)
        setpal(coul, palette[coul][2] >> 2, palette[coul][1] >> 2, palette[coul][0] >> 2);

    // Rows come bottom first: the first one read is the screen's last row.
    // A row that the file does not hold in full ends the picture.
    offset = 63680;
    for (ligne = 0; ligne < hauteur && largeur > 0; ligne++) {
        if (lireligne(fichbmp, image, offset, largeur) < static_cast<size_t>(largeur))
            break;
        offset = static_cast<uint16_t>(offset - 320);
    }

    fclose(fichbmp);
    return 1;
}
