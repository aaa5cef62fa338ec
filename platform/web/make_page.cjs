// The page's script made small: Emscripten's runtime as it comes keeps its
// long names; Terser renames everything in the script's own scope (the
// runtime, the page's code and the program's imports alike), which a
// function around it keeps out of the page's global names, and drops what
// nothing reaches. The page (index.html) and the code (diaporama.wasm) are
// copied beside it: the page's three files, alone in their folder.
//     node make_page.cjs SCRIPT SHELL CODE FOLDER
const fs = require("fs");
const path = require("path");
const { minify } = require("terser");

const [script, shell, code, folder] = process.argv.slice(2);
const html = fs.readFileSync(shell, "utf8");
if (!html.includes("<script src=\"diaporama.js\"></script>")) throw new Error(`${shell} loads no diaporama.js`);
const whole = "(() => {\n" + fs.readFileSync(script, "utf8") + "\n})();\n";
minify(whole, { compress: { passes: 2 }, mangle: true })
  .then(result => {
    fs.mkdirSync(folder, { recursive: true });
    fs.writeFileSync(path.join(folder, "diaporama.js"), result.code);
    fs.copyFileSync(shell, path.join(folder, "index.html"));
    fs.copyFileSync(code, path.join(folder, "diaporama.wasm"));
  })
  .catch(error => { console.error(error); process.exit(1); });
