import { lazy, Suspense, useState } from 'react';
import type { PageProps } from '@/core/page-registry';
import type { MenuNavParams } from './menu-page-props';
import { menuPages } from './menu-pages';

const ItemEditor = lazy(() => import('./editor/item-editor'));

const DEFAULT_PAGE = 'menu_dashboard';

/**
 * The menu-management module: shows the shell's page, lets pages move between each other with
 * parameters (kept until a navigation passes new ones), and opens the full item editor in
 * place of the current page.
 */
export default function MenuModulePages({ pageId, setPage }: PageProps) {
  const [current, setCurrent] = useState(pageId || DEFAULT_PAGE);
  const [shellPage, setShellPage] = useState(pageId);
  const [editorItemId, setEditorItemId] = useState<number | null>(null);
  const [params, setParams] = useState<MenuNavParams>({});
  // The shell picked another page of the module: follow it and close the editor.
  if (shellPage !== pageId) {
    setShellPage(pageId);
    setCurrent(pageId || DEFAULT_PAGE);
    setEditorItemId(null);
  }
  const navigate = (id: string, next?: MenuNavParams) => {
    setCurrent(id);
    setEditorItemId(null);
    if (next) setParams(next);
    setPage(id);
  };
  const closeEditor = () => setEditorItemId(null);
  const Page = menuPages[current] ?? menuPages[DEFAULT_PAGE]!;
  return (
    <Suspense fallback={null}>
      {editorItemId !== null ? (
        <ItemEditor itemId={editorItemId} onBack={closeEditor} onSaved={closeEditor} />
      ) : (
        <Page params={params} navigate={navigate} openFullEditor={setEditorItemId} />
      )}
    </Suspense>
  );
}
