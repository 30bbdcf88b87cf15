import js from '@eslint/js';
import globals from 'globals';
import tseslint from 'typescript-eslint';
import reactHooks from 'eslint-plugin-react-hooks';
import importPlugin from 'eslint-plugin-import';

// Feature folders may use the shared layers (bridge, core, data, ui) but not each other.
const features = ['pos', 'floor_kitchen', 'menu', 'supply', 'growth', 'finance_admin'];
const featureZones = features.map((f) => ({
  target: `./src/${f}`,
  from: features.filter((o) => o !== f).map((o) => `./src/${o}`),
  message: 'Features do not import each other; move shared code down into core, data or ui.',
}));

// Inside pos/, one folder per screen a cashier sees. Printing is beneath them all: any screen
// may print, but the documents never reach back into a screen.
const posScreens = ['terminal', 'cart', 'orders-log', 'dashboard'].map((s) => `./src/pos/${s}`);
const posZones = [
  {
    target: './src/pos/printing',
    from: [...posScreens, './src/pos/pos-context.tsx'],
    message: 'Printing sits beneath the POS screens; pass it what it needs instead.',
  },
];

export default tseslint.config(
  { ignores: ['dist', 'node_modules'] },
  {
    files: ['**/*.{ts,tsx,js}'],
    extends: [js.configs.recommended, ...tseslint.configs.recommended],
    languageOptions: { ecmaVersion: 2022, globals: { ...globals.browser, ...globals.node } },
    plugins: { 'react-hooks': reactHooks, import: importPlugin },
    settings: {
      'import/resolver': { typescript: { project: './tsconfig.json' } },
    },
    rules: {
      ...reactHooks.configs.recommended.rules,
      'import/no-cycle': ['error', { maxDepth: 10 }],
      'import/no-restricted-paths': [
        'error',
        {
          zones: [
            ...featureZones,
            ...posZones,
            {
              target: ['./src/core', './src/ui', './src/bridge', './src/data'],
              from: features.map((f) => `./src/${f}`),
              message: 'Shared layers never import features.',
            },
          ],
        },
      ],
      '@typescript-eslint/no-unused-vars': ['error', { argsIgnorePattern: '^_' }],
    },
  },
);
