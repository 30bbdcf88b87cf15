import { Suspense, useState } from 'react';
import type { PageProps } from '@/core/page-registry';
import type { MenuNavParams } from './menu-page-props';
import { menuPages } from './menu-pages';

/** The menu-management module: shows the shell's page and lets pages move between each other. */
export default function MenuModulePages({ pageId, setPage }: PageProps) {
  const [current, setCurrent] = useState(pageId || 'menu_dashboard');
  const [shellPage, setShellPage] = useState(pageId);
  const [params, setParams] = useState<MenuNavParams>({});
  // The shell picked another page of the module: follow it.
  if (shellPage !== pageId) {
    setShellPage(pageId);
    setCurrent(pageId || 'menu_dashboard');
  }
  const navigate = (id: string, next?: MenuNavParams) => {
    setCurrent(id);
    if (next) setParams(next);
    setPage(id);
  };
  const Page = menuPages[current] ?? menuPages.menu_dashboard!;
  return (
    <Suspense fallback={null}>
      <Page params={params} navigate={navigate} openFullEditor={() => {}} />
    </Suspense>
  );
}
