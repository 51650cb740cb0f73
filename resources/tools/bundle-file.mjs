// Where the node tools find the page-analysis bundle the build joins from resources/analysis/:
// the build's resources folder named by MORVELA_GENERATED_RESOURCES (the tests' runner sets
// it), else that of the usual build folder "build" at the top of the tree.
import { existsSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const top = join(dirname(fileURLToPath(import.meta.url)), '..', '..');

export function bundlePath() {
  const folder = process.env.MORVELA_GENERATED_RESOURCES || join(top, 'build', 'resources');
  const path = join(folder, 'veritaglass-bundle.js');
  if (!existsSync(path)) {
    throw new Error(`${path} does not exist: build the project first (cmake --build build), ` +
      'or set MORVELA_GENERATED_RESOURCES to the resources folder of your build');
  }
  return path;
}
