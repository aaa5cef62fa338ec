// The page made whole: the program's script made small and written into
// the page itself, where the page's shell says, so that the browser runs it
// as soon as the page is read instead of asking the server for it first.
// Emscripten's runtime as it comes keeps its long names: Terser renames
// everything in the script's own scope (the runtime, the page's code and
// the program's imports alike) and drops what nothing reaches.
//     node make_page.cjs SCRIPT SHELL PAGE
const fs = require("fs");
const { minify } = require("terser");

const [script, shell, page] = process.argv.slice(2);
const place = "<script src=\"diaporama.js\"></script>";
minify(fs.readFileSync(script, "utf8"), { toplevel: true, compress: { passes: 2 }, mangle: true })
  .then(result => {
    const html = fs.readFileSync(shell, "utf8");
    if (!html.includes(place)) throw new Error(`${shell} has no ${place}`);
    // A script in a page ends at the first "</script" that it holds.
    if (/<\/script/i.test(result.code)) throw new Error("the script holds </script");
    fs.writeFileSync(page, html.replace(place, () => "<script>" + result.code + "</script>"));
  })
  .catch(error => { console.error(error); process.exit(1); });
