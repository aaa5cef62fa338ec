// The page's script made small: Emscripten's runtime as it comes keeps its
// long names. Terser renames everything in the script's own scope (the
// runtime, the page's code and the program's imports alike) and drops
// what nothing reaches.
//     node minify.cjs SCRIPT   (rewritten in place)
const fs = require("fs");
const { minify } = require("terser");

const path = process.argv[2];
minify(fs.readFileSync(path, "utf8"), { toplevel: true, compress: { passes: 2 }, mangle: true })
  .then(result => fs.writeFileSync(path, result.code))
  .catch(error => { console.error(error); process.exit(1); });
