/// <reference types="vitest/config" />
import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';
import tailwindcss from '@tailwindcss/vite';
import { fileURLToPath } from 'node:url';

export default defineConfig({
  plugins: [react(), tailwindcss()],
  resolve: { alias: { '@': fileURLToPath(new URL('./src', import.meta.url)) } },
  clearScreen: false,
  server: { port: 1420, strictPort: true },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    target: 'es2022',
    rolldownOptions: {
      output: {
        // The popover primitives are used only by lazily loaded parts: keep them in their
        // own chunk so that they never land in the initial script of the login and shell.
        codeSplitting: {
          includeDependenciesRecursively: false,
          groups: [
            {
              name: 'ui-primitives',
              test: /node_modules[\\/](@radix-ui|radix-ui|@floating-ui|react-remove-scroll|react-remove-scroll-bar|react-style-singleton|use-callback-ref|use-sidecar|aria-hidden|get-nonce|detect-node-es|tslib)[\\/]/,
            },
          ],
        },
      },
    },
  },
  test: {
    environment: 'jsdom',
    include: ['src/**/*.test.{ts,tsx}'],
    setupFiles: ['src/test-setup.ts'],
    // Whole-app component tests render the shell in jsdom; on a busy two-core machine one can
    // take longer than the default 5 s without anything being wrong.
    testTimeout: 20000,
    // Worker threads start faster than child processes; each file still gets a fresh worker.
    pool: 'threads',
  },
});
