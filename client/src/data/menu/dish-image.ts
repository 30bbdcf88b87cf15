import { useEffect, useState } from 'react';
import { menuService } from './menu-service';

/**
 * The address to show a dish's picture from (see `MenuService.imageSource`): at once for an
 * address already known, else after it has been fetched; "" while there is none.
 */
export function useDishImageSrc(url: string | null | undefined): string {
  const wanted = url ?? '';
  const [fetched, setFetched] = useState<{ url: string; src: string } | null>(null);
  const known = wanted ? menuService.knownImageSource(wanted) : '';
  useEffect(() => {
    if (!wanted || known !== undefined) return;
    let live = true;
    void menuService.imageSource(wanted).then((src) => {
      if (live) setFetched({ url: wanted, src });
    });
    return () => {
      live = false;
    };
  }, [wanted, known]);
  if (known !== undefined) return known;
  return fetched?.url === wanted ? fetched.src : '';
}
